// How many objects the dynamic loader has in the process, asked without loading anything.
#ifndef LOADEDOBJECTS_H
#define LOADEDOBJECTS_H

// The executable, the libraries and the modules the loader has mapped right now.
int loadedObjectCount();

#endif  // LOADEDOBJECTS_H
