# Finds what the Java native binding needs: the JDK's jni.h and jni_md.h to
# build it, javac and java to build and run its tests. The JDK is taken from
# JAVA_HOME when set, else from the javac found on the path (through its
# symbolic links, as Debian installs it).
# Sets TALLISK_JDK_FOUND, TALLISK_JNI_INCLUDE_DIRS, TALLISK_JAVAC and
# TALLISK_JAVA.
set(TALLISK_JDK_FOUND FALSE)
find_package(Java 11 QUIET COMPONENTS Development Runtime)
if(Java_FOUND)
  set(jdk_home "$ENV{JAVA_HOME}")
  if(NOT jdk_home)
    get_filename_component(javac_real "${Java_JAVAC_EXECUTABLE}" REALPATH)
    get_filename_component(jdk_bin "${javac_real}" DIRECTORY)
    get_filename_component(jdk_home "${jdk_bin}" DIRECTORY)
  endif()
  find_path(TALLISK_JNI_INCLUDE jni.h HINTS "${jdk_home}/include" NO_DEFAULT_PATH)
  find_path(TALLISK_JNI_MD_INCLUDE jni_md.h HINTS "${jdk_home}/include/linux" NO_DEFAULT_PATH)
  if(TALLISK_JNI_INCLUDE AND TALLISK_JNI_MD_INCLUDE)
    set(TALLISK_JDK_FOUND TRUE)
    set(TALLISK_JNI_INCLUDE_DIRS ${TALLISK_JNI_INCLUDE} ${TALLISK_JNI_MD_INCLUDE})
    set(TALLISK_JAVAC ${Java_JAVAC_EXECUTABLE})
    set(TALLISK_JAVA ${Java_JAVA_EXECUTABLE})
  endif()
endif()
