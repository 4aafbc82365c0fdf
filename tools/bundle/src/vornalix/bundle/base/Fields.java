// The key=value,key="a, b" syntax of the options that describe one thing in one value.
package vornalix.bundle.base;

import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.Set;

/**
 * A comma-separated list of {@code key=value} fields, as container tools write mounts. A value
 * that holds a comma is written in double quotes, and {@code ""} inside them is one quote; a
 * quote anywhere else is an ordinary character. Every refusal names the option and its value.
 */
public final class Fields {
    /** One field as written. */
    record Field(String key, String value) {}

    private final String option;
    private final String text;
    private final List<Field> fields;

    private Fields(String option, String text, List<Field> fields) {
        this.option = option;
        this.text = text;
        this.fields = fields;
    }

    /** Parses the value of {@code option}; only the keys in {@code known} are accepted. */
    public static Fields parse(String option, String text, Set<String> known) {
        List<Field> fields = new ArrayList<>();
        Fields result = new Fields(option, text, fields);
        int pos = 0;
        while (true) {
            int eq = text.indexOf('=', pos);
            int comma = text.indexOf(',', pos);
            if (eq < 0 || (comma >= 0 && comma < eq)) {
                int end = comma < 0 ? text.length() : comma;
                String field = text.substring(pos, end);
                throw result.refuse(field.isEmpty() ? "an empty field"
                                                    : "field \"" + field + "\" is not key=value");
            }
            String key = text.substring(pos, eq);
            if (key.isEmpty()) {
                throw result.refuse("a field without a key");
            }
            if (!known.contains(key)) {
                throw result.refuse("unknown key \"" + key + "\" (known: "
                        + String.join(", ", known.stream().sorted().toList()) + ")");
            }
            pos = eq + 1;
            StringBuilder value = new StringBuilder();
            if (pos < text.length() && text.charAt(pos) == '"') {
                pos++;
                while (true) {
                    int quote = text.indexOf('"', pos);
                    if (quote < 0) {
                        throw result.refuse("the quoted value of \"" + key + "\" has no closing quote");
                    }
                    value.append(text, pos, quote);
                    pos = quote + 1;
                    if (pos < text.length() && text.charAt(pos) == '"') {
                        value.append('"');
                        pos++;
                    } else {
                        break;
                    }
                }
                if (pos < text.length() && text.charAt(pos) != ',') {
                    throw result.refuse("text after the closing quote of \"" + key + "\"");
                }
            } else {
                int end = text.indexOf(',', pos);
                end = end < 0 ? text.length() : end;
                value.append(text, pos, end);
                pos = end;
            }
            fields.add(new Field(key, value.toString()));
            if (pos == text.length()) {
                return result;
            }
            pos++; // the comma
            if (pos == text.length()) {
                throw result.refuse("an empty field");
            }
        }
    }

    /** Every value of a repeatable key, in order. */
    public List<String> all(String key) {
        return fields.stream().filter(f -> f.key().equals(key)).map(Field::value).toList();
    }

    /** The value of a key that may be given once. */
    public Optional<String> optional(String key) {
        List<String> values = all(key);
        if (values.size() > 1) {
            throw refuse("\"" + key + "\" given more than once");
        }
        return values.stream().findFirst();
    }

    /** The value of a key that must be given once. */
    public String required(String key) {
        return optional(key).orElseThrow(() -> refuse("no \"" + key + "=\" field"));
    }

    /** A refusal of this value: "OPTION VALUE: why". */
    public BundleException refuse(String why) {
        return new BundleException(option + " " + text + ": " + why);
    }
}
