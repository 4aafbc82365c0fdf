/* A runtime library stand-in that loads fine but has no JLI_Launch. */
int JLI_Launch_misspelled(void) {
    return 0;
}
