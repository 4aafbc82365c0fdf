// Unit checks of the one walk over a tree: links are entries, never followed, whether they lead to
// a file, to a directory inside or outside the tree, or to nothing.
package vornalix.bundle.files;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class TreeTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path outside = Files.createDirectories(tmp.resolve("outside"));
            Files.writeString(outside.resolve("secret"), "x");
            Path root = Files.createDirectories(tmp.resolve("App.app/Contents/MacOS"));
            root = root.getParent().getParent();
            Files.writeString(root.resolve("Contents/MacOS/App"), "launcher");
            Files.writeString(root.resolve("Contents/Info.plist"), "plist");
            Files.createSymbolicLink(root.resolve("Contents/out"), outside);
            Files.createSymbolicLink(root.resolve("Contents/in"), Path.of("MacOS"));
            Files.createSymbolicLink(root.resolve("Contents/file"), Path.of("Info.plist"));
            Files.createSymbolicLink(root.resolve("Contents/none"), Path.of("nothing"));
            Path r = root;

            Check.eq(List.of(r.resolve("Contents/Info.plist"), r.resolve("Contents/MacOS/App")), Tree.files(r),
                    "the regular files, sorted, none reached through a link");
            Check.eq(List.of("file", "in", "none", "out"),
                    Tree.links(r).stream().map(p -> p.getFileName().toString()).sorted().toList(),
                    "every link, to a file, a directory inside or outside, or nothing");
            List<String> steps = new ArrayList<>();
            Tree.walk(r, new Tree.Visitor() {
                @Override
                public void enter(Path dir, BasicFileAttributes a) {
                    steps.add("enter " + r.relativize(dir));
                }

                @Override
                public void entry(Path path, BasicFileAttributes a) {
                    steps.add((a.isSymbolicLink() ? "link " : "file ") + r.relativize(path));
                }

                @Override
                public void leave(Path dir, IOException failure) {
                    steps.add("leave " + r.relativize(dir));
                }
            });
            Check.eq("enter ", steps.get(0), "the root is entered first");
            Check.eq("leave ", steps.get(steps.size() - 1), "and left last");
            Check.isTrue(steps.indexOf("leave Contents/MacOS") > steps.indexOf("file Contents/MacOS/App"),
                    "a directory is left after its entries: " + steps);
            Check.isTrue(steps.stream().noneMatch(s -> s.contains("secret") || s.startsWith("enter Contents/out")
                    || s.startsWith("enter Contents/in")), "no link is followed: " + steps);
            Check.eq(List.of(), Tree.files(r.resolve("Contents/file")), "a link given as the root is no file");
        }
        Check.done();
    }
}
