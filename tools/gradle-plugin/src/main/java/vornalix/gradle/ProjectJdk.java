// The JDK the task gives the tool when its options name none, and why that one.
package vornalix.gradle;

import java.io.File;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import org.gradle.api.GradleException;
import org.gradle.api.Project;

/**
 * The project's Java toolchain where Gradle has them (6.7 and later) and the project sets one,
 * else the JDK that runs Gradle. The plugin is built on the API of the oldest Gradle it supports,
 * which has no toolchains, so it reaches them by the names of their public interfaces.
 */
record ProjectJdk(File home, String why) {
    static ProjectJdk of(Project project) {
        String gradle = "Gradle " + project.getGradle().getGradleVersion();
        File running = new File(System.getProperty("java.home"));
        Class<?> extensionType = type("org.gradle.api.plugins.JavaPluginExtension");
        Class<?> toolchainType = type("org.gradle.jvm.toolchain.JavaToolchainSpec");
        Class<?> serviceType = type("org.gradle.jvm.toolchain.JavaToolchainService");
        if (extensionType == null || toolchainType == null || serviceType == null) {
            return new ProjectJdk(running, "the JDK running Gradle: " + gradle + " has no Java toolchains");
        }
        Object extension = project.getExtensions().findByType(extensionType);
        if (extension == null) {
            return new ProjectJdk(running, "the JDK running Gradle: the project applies no Java plugin");
        }
        Object toolchain = call(extensionType, "getToolchain", extension);
        Object languageVersion = call(toolchainType, "getLanguageVersion", toolchain);
        if (!(Boolean) call(type("org.gradle.api.provider.Provider"), "isPresent", languageVersion)) {
            return new ProjectJdk(running, "the JDK running Gradle: the project sets no Java toolchain");
        }
        Object service = project.getExtensions().getByType(serviceType);
        Object launcher = call(type("org.gradle.api.provider.Provider"), "get",
                call(serviceType, "launcherFor", service, toolchainType, toolchain));
        Object metadata = call(type("org.gradle.jvm.toolchain.JavaLauncher"), "getMetadata", launcher);
        Object directory = call(type("org.gradle.jvm.toolchain.JavaInstallationMetadata"), "getInstallationPath", metadata);
        File home = (File) call(type("org.gradle.api.file.Directory"), "getAsFile", directory);
        return new ProjectJdk(home, "the project's Java toolchain");
    }

    /** A type of Gradle's API, null when this Gradle lacks it. */
    private static Class<?> type(String name) {
        try {
            return Class.forName(name, false, Project.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            return null;
        }
    }

    /** The interface's method on target, with one parameter of the given type when there is one. */
    private static Object call(Class<?> type, String method, Object target, Object... parameter) {
        if (type == null) {
            throw new GradleException("this Gradle has Java toolchains but not the API the plugin knows");
        }
        try {
            Method m = parameter.length == 0 ? type.getMethod(method) : type.getMethod(method, (Class<?>) parameter[0]);
            return parameter.length == 0 ? m.invoke(target) : m.invoke(target, parameter[1]);
        } catch (InvocationTargetException e) {
            // Gradle's own line, such as why it has no toolchain that matches.
            if (e.getCause() instanceof RuntimeException r) {
                throw r;
            }
            throw new GradleException("the project's Java toolchain: " + e.getCause(), e.getCause());
        } catch (ReflectiveOperationException e) {
            throw new GradleException("this Gradle's Java toolchains are not the API the plugin knows: " + e, e);
        }
    }
}
