/*
 * Checks that loadLibrary answers null for a null path, a missing file, a text file and two
 * unsuitable modules named by build macros.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "foundation/lib_manager.h"

using quorvex::LibManager;

TEST(LibManager, RefusesWhatIsNoPlugin) {
    EXPECT_EQ(LibManager::loadLibrary(nullptr), nullptr);
    EXPECT_EQ(LibManager::loadLibrary("/nonexistent/imaging.so"), nullptr);
    char const* text = "not_a_module.so";
    // The unnamed stream closes with this statement, so the text is written before the load.
    std::ofstream(text) << "plain text";
    EXPECT_EQ(LibManager::loadLibrary(("./" + std::string(text)).c_str()), nullptr);
    std::remove(text);
    EXPECT_EQ(LibManager::loadLibrary(QV_MODULE_WITHOUT_ENTRY), nullptr);
    EXPECT_EQ(LibManager::loadLibrary(QV_MODULE_NULL_ENTRY), nullptr);
}
