// The goal fails with the tool's one line as its message, and makes nothing.
def log = new File(basedir, 'build.log').text
assert log.contains('[ERROR] Failed to execute goal vornalix:vornalix-maven-plugin:') : log
assert log.contains(' on project bad-option: vornalix-bundle: unknown option: --no-such-option (see --help)') : log
assert !new File(basedir, 'target/bad-option.app').exists()
