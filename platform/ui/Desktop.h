// Whether a person's desktop is there to show the process's windows on. False unless the program
// says so (a program that shows its windows to a user sets it), and false on a thread that
// despools a job whatever the program says: a service, such as the spooler's despooling, has
// none, and a question it asks must go to the prompt sink (Prompt.h), never to a window nobody
// sees.
#pragma once

// Process-wide.
void QvSetDesktopPresent(bool present);
// The program's answer, except on a despooling thread (QvIsDespooling), which has no desktop.
bool QvIsDesktopPresent();
