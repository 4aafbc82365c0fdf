// Who owns a workspace: a lock its run holds on a file inside it for the run's whole life, with
// the host and the time the run took it. A workspace nobody holds the lock of is stale.
package vornalix.bundle.place;

import java.io.IOException;
import java.net.InetAddress;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.security.SecureRandom;
import java.time.Instant;
import java.util.HashSet;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/**
 * A held lock on the file {@link #FILE} of a workspace. The lock is the kernel's (it holds across
 * PID namespaces and ends with the process, however it ends); {@code started} orders runs that
 * start at once, {@code host} names the holder in a message.
 */
final class Owner implements AutoCloseable {
    /** The lock file inside a workspace: a workspace without one is not known to be a run's. */
    static final String FILE = "owner";

    private static final SecureRandom RANDOM = new SecureRandom();
    private static final char[] DIGITS = "0123456789abcdefghijklmnopqrstuv".toCharArray();

    /**
     * The lock files this JVM holds, by file identity. A process's locks on a file end when it
     * closes any descriptor of that file, so the JVM never opens one it holds to try it.
     */
    private static final Set<Object> HELD = new HashSet<>();

    final Path dir;
    final Instant started;
    final String host;
    private final Object key;
    private final FileChannel channel;
    private final FileLock lock;

    private Owner(Path dir, Instant started, String host, Object key, FileChannel channel, FileLock lock) {
        this.dir = dir;
        this.started = started;
        this.host = host;
        this.key = key;
        this.channel = channel;
        this.lock = lock;
    }

    /** {@code n} random characters of [0-9a-v], 5 bits each. */
    static String token(int n) {
        StringBuilder s = new StringBuilder(n);
        for (int i = 0; i < n; i++) {
            s.append(DIGITS[RANDOM.nextInt(DIGITS.length)]);
        }
        return s.toString();
    }

    /**
     * Makes the directory {@code dir} and holds it: it is made under the name {@code pending},
     * which no run judges, its lock file locked there, and then renamed to {@code dir}, so that a
     * workspace is never seen without its held lock while its run lives. Null when something is
     * already at either name.
     */
    static Owner make(Path pending, Path dir) {
        try {
            Files.createDirectory(pending);
        } catch (java.nio.file.FileAlreadyExistsException e) {
            return null;
        } catch (IOException e) {
            throw new BundleException("cannot make the directory " + pending + ": " + FileOps.reason(e));
        }
        Instant started = Instant.now();
        String host = host();
        synchronized (HELD) {
            FileChannel channel = null;
            try {
                channel = FileChannel.open(pending.resolve(FILE), StandardOpenOption.CREATE_NEW,
                        StandardOpenOption.READ, StandardOpenOption.WRITE);
                FileLock lock = channel.lock();
                channel.write(java.nio.ByteBuffer.wrap(("host=" + host + "\nstarted=" + started + "\n")
                        .getBytes(StandardCharsets.UTF_8)));
                Object key = key(pending.resolve(FILE));
                if (Files.exists(dir, LinkOption.NOFOLLOW_LINKS)) {
                    throw new java.nio.file.FileAlreadyExistsException(dir.toString());
                }
                Files.move(pending, dir, StandardCopyOption.ATOMIC_MOVE);
                HELD.add(key);
                return new Owner(dir, started, host, key, channel, lock);
            } catch (IOException e) {
                closeQuietly(channel);
                FileOps.deleteTree(pending);
                if (e instanceof java.nio.file.FileAlreadyExistsException) {
                    return null;
                }
                throw new BundleException("cannot make the directory " + dir + ": " + FileOps.reason(e, pending, dir));
            }
        }
    }

    /**
     * The owner of the workspace {@code dir}, when it is stale (nobody holds its lock, or it has
     * no lock file, as a killed run of an earlier version left it): its lock is then held by this
     * run until {@link #close}. Null when a live run holds it, or when this user may not lock it.
     */
    static Owner ifStale(Path dir) {
        Path file = dir.resolve(FILE);
        synchronized (HELD) {
            if (!Files.exists(file, LinkOption.NOFOLLOW_LINKS)) {
                // Claimed by making it: of two runs that find it so, one makes it.
                try {
                    FileChannel channel = FileChannel.open(file, StandardOpenOption.CREATE_NEW,
                            StandardOpenOption.READ, StandardOpenOption.WRITE);
                    FileLock lock = channel.lock();
                    Object key = key(file);
                    HELD.add(key);
                    return new Owner(dir, null, "", key, channel, lock);
                } catch (java.nio.file.FileAlreadyExistsException e) {
                    // Another run claimed it first: judged below by its lock.
                } catch (IOException e) {
                    return null;
                }
            }
            Object key = key(file);
            if (key == null || HELD.contains(key)) {
                return null;
            }
            FileChannel channel = null;
            try {
                channel = FileChannel.open(file, StandardOpenOption.READ, StandardOpenOption.WRITE,
                        LinkOption.NOFOLLOW_LINKS);
                FileLock lock = channel.tryLock();
                if (lock == null || !key.equals(key(file))) {
                    closeQuietly(channel);
                    return null;
                }
                HELD.add(key);
                String[] said = said(file);
                return new Owner(dir, parseTime(said[1]), said[0], key, channel, lock);
            } catch (OverlappingFileLockException | AccessDeniedException e) {
                closeQuietly(channel);
                return null;
            } catch (IOException e) {
                closeQuietly(channel);
                return null;
            }
        }
    }

    /** Who holds the workspace {@code dir}, for a message: "on HOST since TIME", "" when not known. */
    static String holder(Path dir) {
        String[] said = said(dir.resolve(FILE));
        return said[0].isEmpty() ? "" : " (on " + said[0] + " since " + said[1] + ")";
    }

    /** When the run holding {@code dir} started; null when not known. */
    static Instant startOf(Path dir) {
        return parseTime(said(dir.resolve(FILE))[1]);
    }

    /** The host and start time a lock file records, "" for what it lacks. */
    private static String[] said(Path file) {
        String host = "";
        String started = "";
        try {
            if (Files.size(file) < 4096) {
                for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                    if (line.startsWith("host=")) {
                        host = line.substring(5);
                    } else if (line.startsWith("started=")) {
                        started = line.substring(8);
                    }
                }
            }
        } catch (IOException | RuntimeException e) {
            // Nothing known of the holder.
        }
        return new String[] {host, started};
    }

    private static Instant parseTime(String s) {
        try {
            return Instant.parse(s);
        } catch (RuntimeException e) {
            return null;
        }
    }

    private static Object key(Path file) {
        try {
            BasicFileAttributes a = Files.readAttributes(file, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            return a.isRegularFile() ? a.fileKey() : null;
        } catch (IOException e) {
            return null;
        }
    }

    /** This host's name, once: where the kernel gives it, without a name service to wait for. */
    private static String host() {
        synchronized (HELD) {
            if (hostName == null) {
                try {
                    hostName = Files.readString(Path.of("/proc/sys/kernel/hostname")).strip();
                } catch (IOException | RuntimeException e) {
                    try {
                        hostName = InetAddress.getLocalHost().getHostName();
                    } catch (IOException | RuntimeException e2) {
                        hostName = "this host";
                    }
                }
            }
            return hostName;
        }
    }

    private static String hostName;

    private static void closeQuietly(FileChannel channel) {
        if (channel != null) {
            try {
                channel.close();
            } catch (IOException e) {
                // Closed: the lock is gone either way.
            }
        }
    }

    /** Lets the lock go: the workspace is removed, or left for a later run to judge. */
    @Override
    public void close() {
        synchronized (HELD) {
            try {
                lock.release();
            } catch (IOException | RuntimeException e) {
                // Closing the channel releases it too.
            }
            closeQuietly(channel);
            HELD.remove(key);
        }
    }
}
