// The one loader of libraries: by Windows path, with entry points looked up
// by name.
#include "platform/com/Library.h"
#include "platform/com/Server.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace dz::com;

namespace {

// Without the environment variable the build folder is taken to be the parent of the current
// directory, so the test must then run from a folder directly inside it.
std::filesystem::path testServer() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    const std::filesystem::path build = d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
    return build / "lib" / "test" / "dz_com_test_server.so";
}

TEST(Library, LoadsByWindowsPathWhateverTheCaseAndFindsEntryPoints) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Libs"));
    // The shared object is stored under a .dll name, and the load below differs in case in the
    // drive, folder and file name.
    std::filesystem::copy_file(testServer(), prefix.driveC() / "Libs" / "Server.dll");
    std::string message;
    Library lib = loadLibrary("c:\\LIBS\\server.DLL", &message);
    ASSERT_TRUE(lib) << message;
    EXPECT_NE(lib.symbol("DllGetClassObject"), nullptr);
    EXPECT_NE(lib.function<DllCanUnloadNowFn>("DllCanUnloadNow"), nullptr);
    EXPECT_EQ(lib.symbol("NoSuchEntry"), nullptr);
    // One library, however often it is loaded.
    EXPECT_TRUE(loadLibrary("C:\\Libs\\Server.dll") == lib);
    Library copy = lib;
    EXPECT_TRUE(copy == lib);
    EXPECT_EQ(copy.symbol("DllGetClassObject"), lib.symbol("DllGetClassObject"));
}

TEST(Library, AMissingOrDamagedFileLoadsNothingAndSaysWhy) {
    dz::testing::TempPrefix prefix;
    std::string message;
    Library none = loadLibrary("C:\\Libs\\Missing.dll", &message);
    EXPECT_FALSE(none);
    // An empty Library can still be asked for symbols and answers null.
    EXPECT_EQ(none.symbol("DllGetClassObject"), nullptr);
    EXPECT_NE(message.find("file not found"), std::string::npos) << message;
    // The file exists this time, so the load has to fail on its content. The message is cleared
    // first, or the text of the previous failure would satisfy the check.
    ASSERT_TRUE(dz::fs::writeFile("C:\\NotALibrary.dll", "just text"));
    message.clear();
    EXPECT_FALSE(loadLibrary("C:\\NotALibrary.dll", &message));
    EXPECT_FALSE(message.empty());
    // A network path is refused as well.
    EXPECT_FALSE(loadLibrary("\\\\server\\share\\x.dll", &message));
    EXPECT_FALSE(Library());
}

} // namespace
