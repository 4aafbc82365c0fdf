// The bundle starts, with the dependency on its class path, and the plugin's options in place.
def bundle = new File(basedir, 'target/Hello.app')
def launcher = new File(bundle, 'Contents/MacOS/Hello')
assert launcher.canExecute()
def run = [launcher.path].execute()
def output = new StringBuilder()
run.consumeProcessOutput(output, output)
assert run.waitFor(120, java.util.concurrent.TimeUnit.SECONDS)
assert run.exitValue() == 0 : output
def app = new File(bundle, 'Contents/app').canonicalFile.toURI()
def lines = output.toString().readLines()
assert lines.contains('dependency=' + app + 'commons-cli-1.5.0.jar') : output
assert lines.contains('from=maven') : output
assert lines.findAll { it.startsWith('arg=') } == ['arg=first', 'arg=second one'] : output
assert new File(bundle, 'Contents/app/hello-1.0.jar').isFile()
