// The plugin vornalix.bundle: the task bundle, which makes the project's application bundle.
package vornalix.gradle;

import org.gradle.api.Plugin;
import org.gradle.api.Project;
import org.gradle.api.Task;
import org.gradle.api.plugins.JavaPlugin;

/**
 * Adds the task {@code bundle}; with the Java plugin it runs after {@code jar}, on the project's
 * jar and runtime class path, as the Maven plugin's goal does.
 */
public final class BundlePlugin implements Plugin<Project> {
    public static final String TASK = "bundle";

    @Override
    public void apply(Project project) {
        BundleTask bundle = project.getTasks().create(TASK, BundleTask.class);
        bundle.setGroup("build");
        bundle.setDescription("Makes the application bundle of the project with " + Tool.NAME + ".");
        project.getPluginManager().withPlugin("java", java -> {
            Task jar = project.getTasks().getByName(JavaPlugin.JAR_TASK_NAME);
            bundle.dependsOn(jar);
            bundle.setJars(project.files(jar.getOutputs().getFiles(),
                    project.getConfigurations().getByName(JavaPlugin.RUNTIME_CLASSPATH_CONFIGURATION_NAME)));
        });
    }
}
