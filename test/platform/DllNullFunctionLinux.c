/* A name that resolves to null without a loader error: an ELF indirect function. */
typedef void (*VxNullFunction)(void);

__attribute__((used)) static VxNullFunction resolveToNull(void) {
    return 0;
}

/* The loader runs the resolver on lookup and hands back its null result without an error. */
void vxPlatformNull(void) __attribute__((ifunc("resolveToNull")));
