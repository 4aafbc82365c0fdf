// What a disk image holds, read from disk once: each file, directory and link with its mode,
// modification time and size, links not followed.
package vornalix.bundle.dmg;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.zip.BundleZip;

public final class ImageTree {
    /**
     * The largest file a Mac reads from the image: its reader holds a file's size in a signed
     * 32-bit integer (a record's field holds 4 GB, but 4,250,000,000 bytes read as -44,967,296).
     */
    static final long MAX_FILE = Integer.MAX_VALUE;
    /** The longest link target a Mac holds, in UTF-8 bytes: its PATH_MAX, with the closing NUL. */
    static final int MAX_LINK_TARGET = 1023;

    enum Kind { FILE, DIRECTORY, LINK }

    /**
     * One entry: {@code mode} is the permission bits, {@code seconds} the modification time
     * since 1970 UTC; {@code source} is read for a file's bytes, {@code target} is a link's;
     * {@code children} are sorted by the bytes of their UTF-8 names.
     */
    record Node(String name, Kind kind, int mode, long seconds, long size, Path source, String target,
                List<Node> children) {
        int typedMode() {
            return mode | switch (kind) {
                case FILE -> 0100000;
                case DIRECTORY -> 0040000;
                case LINK -> 0120000;
            };
        }

        /** The newest modification time at or below this entry. */
        long newest() {
            long t = seconds;
            for (Node c : children) {
                t = Math.max(t, c.newest());
            }
            return t;
        }

        static Node link(String name, String target, long seconds) {
            return new Node(name, Kind.LINK, 0755, seconds, 0, null, target, List.of());
        }

        static Node directory(String name, int mode, long seconds, List<Node> children) {
            List<Node> sorted = new ArrayList<>(children);
            sorted.sort(BY_NAME);
            return new Node(name, Kind.DIRECTORY, mode, seconds, 0, null, null, List.copyOf(sorted));
        }
    }

    private static final Comparator<Node> BY_NAME = Comparator.comparing(
            n -> n.name().getBytes(StandardCharsets.UTF_8), Arrays::compareUnsigned);

    private ImageTree() {}

    /** Why a file of {@code size} bytes cannot be in an image a Mac reads; null when it can. */
    public static String tooLarge(long size) {
        return size <= MAX_FILE ? null
                : size + " bytes: a Mac reads a disk image's files only below 2 GiB";
    }

    /** Why a link to {@code target} cannot be shipped to a Mac; null when it can. */
    public static String linkTooLong(String target) {
        int length = target.getBytes(StandardCharsets.UTF_8).length;
        return length <= MAX_LINK_TARGET ? null
                : "a link whose target is " + length + " bytes, and a Mac holds at most " + MAX_LINK_TARGET;
    }

    /** The entry at {@code path} with everything below it, named as {@code path} is. */
    static Node read(Path path) {
        PosixFileAttributes a;
        try {
            a = Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            throw new BundleException("cannot read " + path + " for the disk image: " + FileOps.reason(e));
        }
        String name = path.getFileName().toString();
        long seconds = a.lastModifiedTime().toInstant().getEpochSecond();
        int mode = BundleZip.permissions(a.permissions());
        if (a.isSymbolicLink()) {
            String target;
            try {
                target = Files.readSymbolicLink(path).toString();
            } catch (IOException e) {
                throw new BundleException("cannot read the link " + path + ": " + FileOps.reason(e));
            }
            String why = linkTooLong(target);
            if (why != null) {
                throw new BundleException("cannot put " + path + " into the disk image: " + why);
            }
            return new Node(name, Kind.LINK, mode, seconds, 0, null, target, List.of());
        }
        if (a.isDirectory()) {
            List<Node> children = new ArrayList<>();
            try (DirectoryStream<Path> s = Files.newDirectoryStream(path)) {
                for (Path child : s) {
                    children.add(read(child));
                }
            } catch (IOException e) {
                throw new BundleException("cannot list " + path + " for the disk image: " + FileOps.reason(e));
            }
            return Node.directory(name, mode, seconds, children);
        }
        if (a.isRegularFile()) {
            String why = tooLarge(a.size());
            if (why != null) {
                throw new BundleException("cannot put " + path + " into the disk image: " + why);
            }
            return new Node(name, Kind.FILE, mode, seconds, a.size(), path, null, List.of());
        }
        throw new BundleException("cannot put " + path + " into the disk image: not a file, directory or link");
    }
}
