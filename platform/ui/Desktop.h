// Whether a person's desktop is there to show the process's windows on. False unless the program
// says so: a service, such as the spooler's despooling, has none, and a question it asks must go
// to the prompt sink (Prompt.h), never to a window nobody sees. Process-wide.
#pragma once

void QvSetDesktopPresent(bool present);
bool QvIsDesktopPresent();
