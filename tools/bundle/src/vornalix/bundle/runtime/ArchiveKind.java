// An application's archive of loaded classes as a runtime makes and uses it: a class-data archive
// or, from the runtimes that have it, an AOT cache.
package vornalix.bundle.runtime;

/**
 * The kinds of application archive, by the runtime that makes them: the name and file suffix, the
 * JVM flag that makes one and its options to make, use and insist on it, the log tags of its
 * problems.
 */
public enum ArchiveKind {
    AOT_CACHE("AOT cache", ".aot", "AOTCacheOutput", "-XX:AOTCacheOutput=", "-XX:AOTCache=",
            "-XX:AOTMode=on", "aot*=warning,cds*=warning"),
    CLASS_DATA("class-data archive", ".jsa", "ArchiveClassesAtExit", "-XX:ArchiveClassesAtExit=",
            "-XX:SharedArchiveFile=", "-Xshare:on", "cds*=warning");

    public final String what, suffix, flag, make, use, strict, logTags;

    ArchiveKind(String what, String suffix, String flag, String make, String use, String strict, String logTags) {
        this.what = what;
        this.suffix = suffix;
        this.flag = flag;
        this.make = make;
        this.use = use;
        this.strict = strict;
        this.logTags = logTags;
    }
}
