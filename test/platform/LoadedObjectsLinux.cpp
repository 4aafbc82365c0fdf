// Loaded objects on Linux: the ELF objects the loader walks.
#include "LoadedObjects.h"

#include <link.h>

#include <cstddef>

int loadedObjectCount() {
    int count = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* data) {
            ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}
