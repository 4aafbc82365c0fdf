// Unit checks of the UDIF writer, read back by a reader written from the format: the chunk
// table of each kind of content, every checksum, and the same bytes for the same content; with
// dmg2img on PATH, its unwrapped image is the content too.
package vornalix.bundle.dmg;

import java.io.ByteArrayOutputStream;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.List;
import java.util.Random;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.zip.CRC32;
import java.util.zip.Inflater;
import vornalix.bundle.process.Processes;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class UdifTest {
    private static final int MIB = Udif.CHUNK;

    /** Content written to an image, and the types its chunks must have. */
    private record Case(String name, byte[] content, List<Integer> types) {}

    public static void main(String[] args) throws Exception {
        byte[] random = new byte[3 * MIB];
        new Random(7).nextBytes(random);
        byte[] text = "Contents/Info.plist Contents/MacOS ".repeat(MIB / 16).getBytes(StandardCharsets.US_ASCII);
        int z = Udif.ZERO_FILL;
        int r = Udif.RAW;
        int c = Udif.ZLIB;
        List<Case> cases = List.of(
                new Case("one sector", Arrays.copyOf(text, 512), List.of(c)),
                new Case("all-zero chunks", concat(Arrays.copyOf(text, MIB), new byte[2 * MIB]), List.of(c, z, z)),
                new Case("incompressible chunks", Arrays.copyOf(random, 2 * MIB), List.of(r, r)),
                new Case("a last partial chunk", concat(Arrays.copyOf(text, MIB), Arrays.copyOf(random, 3 * 512)),
                        List.of(c, r)),
                new Case("zeros, text and noise", concat(new byte[MIB], Arrays.copyOf(text, MIB),
                        Arrays.copyOf(random, MIB), new byte[4096]), List.of(z, c, r, z)));
        try (TempDir tmp = new TempDir()) {
            for (Case k : cases) {
                Check.run(k.name(), () -> {
                    Path image = tmp.resolve("image.dmg");
                    byte[] written = write(image, k.content());
                    Check.eq(k.types(), read(written, k.content(), k.name()), k.name() + ": chunk types");
                    Check.isTrue(Arrays.equals(written, write(tmp.resolve("again.dmg"), k.content())),
                            k.name() + ": the same content gives the same bytes");
                    unwrapped(tmp, image, k.content(), k.name());
                });
            }
            images(tmp);
            Check.fails(IllegalStateException.class, "whole sectors", "a part of a sector",
                    () -> write(tmp.resolve("odd.dmg"), new byte[100]));
        }
        Check.done();
    }

    /** Files in a disk image: an empty one and one larger than a chunk, as the chunks show them. */
    private static void images(TempDir tmp) throws Exception {
        Check.run("an empty file and one larger than a chunk", () -> {
            Path dir = Files.createDirectories(tmp.resolve("tree/App.app/Contents"));
            Files.write(dir.resolve("empty"), new byte[0]);
            byte[] big = new byte[MIB * 5 / 2];
            new Random(11).nextBytes(big);
            Files.write(dir.resolve("big"), big);
            ImageTree.Node app = ImageTree.read(tmp.resolve("tree/App.app"));
            IsoImage iso = IsoImage.of(ImageTree.Node.directory("", 0755, 0, List.of(app)), "App");
            ByteArrayOutputStream raw = new ByteArrayOutputStream();
            iso.write(raw);
            byte[] content = raw.toByteArray();
            Check.eq(iso.size(), (long) content.length, "the image's size as laid out");
            Path image = tmp.resolve("files.dmg");
            try (Udif u = Udif.create(image)) {
                iso.write(u);
            }
            List<Integer> types = read(Files.readAllBytes(image), content, "files");
            // The file system's zeros make the first chunk compress; the large file's noise fills the rest.
            Check.eq(List.of(Udif.ZLIB, Udif.RAW, Udif.RAW), types.subList(0, 3), "files: chunk types");
            Check.eq(3, types.size(), "files: chunks");
            int at = indexOf(content, big);
            Check.isTrue(at > 0 && at % IsoImage.SECTOR == 0, "the large file whole, at a sector");
            unwrapped(tmp, image, content, "files");
        });
    }

    private static byte[] write(Path image, byte[] content) throws Exception {
        try (OutputStream out = Udif.create(image)) {
            // In odd pieces, as a file system's writer gives them.
            for (int at = 0; at < content.length; ) {
                int n = Math.min(content.length - at, 1 + (at * 31 + 4099) % 70000);
                out.write(content, at, n);
                at += n;
            }
        }
        return Files.readAllBytes(image);
    }

    /**
     * Reads the image as its format says, checks every field and checksum, and that the chunks
     * give {@code content}; returns the chunks' types.
     */
    private static List<Integer> read(byte[] image, byte[] content, String what) throws Exception {
        ByteBuffer b = ByteBuffer.wrap(image);
        int k = image.length - 512;
        Check.eq("koly", new String(image, k, 4, StandardCharsets.US_ASCII), what + ": trailer");
        Check.eq(4, b.getInt(k + 4), what + ": version");
        Check.eq(512, b.getInt(k + 8), what + ": trailer size");
        Check.eq(1, b.getInt(k + 12), what + ": flattened");
        long forkLength = b.getLong(k + 32);
        long xmlOffset = b.getLong(k + 216);
        long xmlLength = b.getLong(k + 224);
        Check.eq(forkLength, xmlOffset, what + ": the property list follows the data fork");
        Check.eq((long) k, xmlOffset + xmlLength, what + ": the trailer follows the property list");
        Check.eq(2, b.getInt(k + 80), what + ": data fork checksum type");
        CRC32 fork = new CRC32();
        fork.update(image, 0, (int) forkLength);
        Check.eq((int) fork.getValue(), b.getInt(k + 88), what + ": data fork CRC-32");
        Check.eq((long) content.length / 512, b.getLong(k + 492), what + ": sector count");

        String xml = new String(image, (int) xmlOffset, (int) xmlLength, StandardCharsets.UTF_8);
        Check.isTrue(xml.contains("<key>blkx</key>") && xml.contains(Udif.PARTITION), what + ": the block list");
        Matcher m = Pattern.compile("<data>(.*?)</data>", Pattern.DOTALL).matcher(xml);
        Check.isTrue(m.find(), what + ": the block table");
        byte[] mish = Base64.getMimeDecoder().decode(m.group(1).strip());
        ByteBuffer t = ByteBuffer.wrap(mish);
        Check.eq("mish", new String(mish, 0, 4, StandardCharsets.US_ASCII), what + ": block table magic");
        Check.eq((long) content.length / 512, t.getLong(16), what + ": the table's sectors");
        CRC32 whole = new CRC32();
        whole.update(content);
        Check.eq(2, t.getInt(64), what + ": content checksum type");
        Check.eq((int) whole.getValue(), t.getInt(72), what + ": content CRC-32");
        CRC32 master = new CRC32();
        master.update(mish, 72, 4);
        Check.eq((int) master.getValue(), b.getInt(k + 360), what + ": master CRC-32");

        int entries = t.getInt(200);
        List<Integer> types = new ArrayList<>();
        ByteArrayOutputStream disk = new ByteArrayOutputStream();
        long offset = 0;
        for (int i = 0; i < entries; i++) {
            int at = 204 + 40 * i;
            int type = t.getInt(at);
            long first = t.getLong(at + 8);
            long sectors = t.getLong(at + 16);
            long start = t.getLong(at + 24);
            long length = t.getLong(at + 32);
            Check.eq((long) disk.size() / 512, first, what + ": entry " + i + " follows the one before");
            Check.eq(offset, start, what + ": entry " + i + "'s data follows the one before");
            if (type == Udif.END) {
                Check.eq(entries - 1, i, what + ": the end entry is the last");
                Check.eq(0L, sectors, what + ": the end entry's sectors");
                break;
            }
            types.add(type);
            Check.isTrue(sectors > 0 && sectors <= MIB / 512, what + ": entry " + i + "'s sectors");
            byte[] data = Arrays.copyOfRange(image, (int) start, (int) (start + length));
            byte[] sectorsOf = switch (type) {
                case Udif.ZERO_FILL -> {
                    Check.eq(0L, length, what + ": a zero fill stores nothing");
                    yield new byte[(int) sectors * 512];
                }
                case Udif.RAW -> data;
                case Udif.ZLIB -> {
                    Inflater inflater = new Inflater();
                    inflater.setInput(data);
                    byte[] out = new byte[(int) sectors * 512];
                    int n = inflater.inflate(out);
                    Check.isTrue(inflater.finished() && n == out.length, what + ": entry " + i + " inflates");
                    Check.isTrue(length < out.length, what + ": a compressed chunk is smaller");
                    inflater.end();
                    yield out;
                }
                default -> throw new IllegalStateException("chunk type " + Integer.toHexString(type));
            };
            Check.eq(sectors * 512, (long) sectorsOf.length, what + ": entry " + i + "'s size");
            disk.writeBytes(sectorsOf);
            offset += length;
        }
        Check.eq(forkLength, offset, what + ": the chunks fill the data fork");
        Check.isTrue(Arrays.equals(content, disk.toByteArray()), what + ": the chunks give the content");
        return types;
    }

    /** dmg2img's image of {@code image} is {@code content}, byte for byte. */
    private static void unwrapped(TempDir tmp, Path image, byte[] content, String what) throws Exception {
        if (Processes.onPath("dmg2img", System.getenv("PATH")).isEmpty()) {
            return;
        }
        Path out = tmp.resolve("unwrapped.img");
        Files.deleteIfExists(out);
        Process p = new ProcessBuilder("dmg2img", "-i", image.toString(), "-o", out.toString())
                .redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        Check.eq(0, p.waitFor(), what + ": dmg2img's exit status");
        byte[] back = Files.exists(out) ? Files.readAllBytes(out) : new byte[0];
        Check.isTrue(Arrays.equals(content, back), what + ": dmg2img gives the content back");
    }

    private static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        for (byte[] p : parts) {
            b.writeBytes(p);
        }
        return b.toByteArray();
    }

    private static int indexOf(byte[] haystack, byte[] needle) {
        outer:
        for (int i = 0; i + needle.length <= haystack.length; i += 512) {
            for (int j = 0; j < 64; j++) {
                if (haystack[i + j] != needle[j]) {
                    continue outer;
                }
            }
            return Arrays.equals(haystack, i, i + needle.length, needle, 0, needle.length) ? i : -1;
        }
        return -1;
    }
}
