// The process's environment block, as a library loaded into the process can reach it.
#ifndef PROCESSENVIRONMENT_H
#define PROCESSENVIRONMENT_H

// The current "NAME=value" strings, ended by a null pointer.
char** processEnvironment();

#endif  // PROCESSENVIRONMENT_H
