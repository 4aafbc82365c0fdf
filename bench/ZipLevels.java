// What the zip's Deflater level costs: each file of a bundle deflated as the tool's zip writer
// does it (raw deflate, 64 KiB buffers), at levels 1, 6 (the default) and 9, timed and summed.
// Run: java bench/ZipLevels.java Name.app [rounds]
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import java.util.zip.Deflater;

public class ZipLevels {
    public static void main(String[] args) throws IOException {
        Path bundle = Path.of(args[0]);
        int rounds = args.length > 1 ? Integer.parseInt(args[1]) : 3;
        List<Path> files;
        try (Stream<Path> walk = Files.walk(bundle)) {
            files = walk.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS)).sorted().toList();
        }
        long raw = 0;
        for (Path f : files) {
            raw += Files.size(f);
        }
        System.out.printf("%s: %d files, %.1f MB%n", bundle, files.size(), raw / 1e6);
        for (int level : new int[] {1, 6, 9}) {
            long best = Long.MAX_VALUE;
            long size = 0;
            for (int r = 0; r < rounds; r++) {
                long start = System.nanoTime();
                size = deflated(files, level);
                best = Math.min(best, System.nanoTime() - start);
            }
            System.out.printf("level %d: %.2f MB (%.1f%%), best of %d: %.2f s%n", level, size / 1e6,
                    100.0 * size / raw, rounds, best / 1e9);
        }
    }

    private static long deflated(List<Path> files, int level) throws IOException {
        long total = 0;
        byte[] input = new byte[1 << 16];
        byte[] output = new byte[1 << 16];
        for (Path f : files) {
            Deflater deflater = new Deflater(level, true);
            try (InputStream in = Files.newInputStream(f)) {
                int n;
                while ((n = in.read(input)) > 0) {
                    deflater.setInput(input, 0, n);
                    while (!deflater.needsInput()) {
                        total += deflater.deflate(output);
                    }
                }
                deflater.finish();
                while (!deflater.finished()) {
                    total += deflater.deflate(output);
                }
            } finally {
                deflater.end();
            }
        }
        return total;
    }
}
