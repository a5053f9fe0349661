// Resource ids of the loader tests' module, shared by its script and the tests.
#pragma once

#define IDS_GREETING 40
#define IDR_BYTES 0x21
