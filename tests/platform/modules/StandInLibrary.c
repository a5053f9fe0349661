/* A shared object that stands in for a system library under the library's file name, with none
   of its functions: a process started with its folder first on LD_LIBRARY_PATH finds it instead
   of the real one, as on a machine where the library is broken or too old. */
int qv_stand_in_library(void) { return 0; }
