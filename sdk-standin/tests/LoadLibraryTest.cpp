// How anariLoadLibrary finds device libraries and how it fails. The test runs
// with LD_LIBRARY_PATH naming only the directory of standin_elsewhere;
// standin_probe lies beside the front end and nowhere on the search path.

#include "StatusLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using standin_testing::StatusLog;

// Restores ANARI_LIBRARY when a test is done with it.
class LibraryVariable
{
public:
  // Remembers the value found at construction, so the destructor can put it back when the test's
  // scope ends, also when a failed ASSERT leaves the test early.
  LibraryVariable()
  {
    // The text is copied because a later setenv or unsetenv may invalidate the pointer that getenv
    // returned.
    if (const char *value = std::getenv("ANARI_LIBRARY"))
      saved = value;
  }
  ~LibraryVariable()
  {
    if (saved.empty())
      unsetenv("ANARI_LIBRARY");
    else
      setenv("ANARI_LIBRARY", saved.c_str(), 1);
  }
  void set(const char *value) { setenv("ANARI_LIBRARY", value, 1); }
  void unset() { unsetenv("ANARI_LIBRARY"); }

private:
  std::string saved;
};

// Loads name, makes a device and checks that the device answers.
void expectWorkingLibrary(const char *name)
{
  StatusLog log;
  ANARILibrary library = anariLoadLibrary(name, StatusLog::callback, &log);
  // A failed ASSERT returns from this helper only, not from the calling test, so the tests make
  // this call their last step.
  ASSERT_NE(library, nullptr) << name;
  // Severities grow less serious as their numbers rise, so this rejects warnings and errors but
  // lets performance, info and debug messages pass.
  EXPECT_TRUE(log.upTo(ANARI_SEVERITY_WARNING).empty());

  ANARIDevice device = anariNewDevice(library, "default");
  ASSERT_NE(device, nullptr);
  const char **subtypes = anariGetObjectSubtypes(device, ANARI_GEOMETRY);
  ASSERT_NE(subtypes, nullptr);
  // ProbeDevice answers "probe" first for every type, so a match shows that calls reach the device
  // of the loaded library.
  EXPECT_STREQ(subtypes[0], "probe");
  // A device is released by passing it as its own object. This comes before the unload, because
  // the device's code lives in the library.
  anariRelease(device, device);
  anariUnloadLibrary(library);
}

TEST(LoadLibrary, FindsALibraryBesideTheFrontEnd)
{
  expectWorkingLibrary("standin_probe");
}

TEST(LoadLibrary, FindsALibraryOnTheLoaderSearchPath)
{
  expectWorkingLibrary("standin_elsewhere");
}

TEST(LoadLibrary, LoadsFromTheDirectoryAfterAComma)
{
  const std::string name = std::string("standin_elsewhere,") + ELSEWHERE_DIR;
  expectWorkingLibrary(name.c_str());
}

TEST(LoadLibrary, EnvironmentTakesTheNameFromAnariLibrary)
{
  LibraryVariable variable;
  variable.set("standin_probe");
  expectWorkingLibrary("environment");
}

TEST(LoadLibrary, WorksWithoutStatusCallback)
{
  EXPECT_EQ(anariLoadLibrary("standin_missing"), nullptr);
  ANARILibrary library = anariLoadLibrary("standin_probe");
  ASSERT_NE(library, nullptr);
  anariUnloadLibrary(library);
}

struct LoadFailure
{
  // Becomes the suffix of the test name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char *label;
  const char *name;
  const char *anariLibrary; // value of ANARI_LIBRARY, null to unset it
  const char *expectedText;
};

class LoadLibraryFailure : public ::testing::TestWithParam<LoadFailure>
{
};

TEST_P(LoadLibraryFailure, GivesOneErrorAndANullHandle)
{
  const LoadFailure &c = GetParam();
  LibraryVariable variable;
  if (c.anariLibrary)
    variable.set(c.anariLibrary);
  else
    variable.unset();

  StatusLog log;
  EXPECT_EQ(anariLoadLibrary(c.name, StatusLog::callback, &log), nullptr);

  // Debug is the least serious severity, so this returns the whole log and the size check also
  // catches stray extra messages.
  const auto messages = log.upTo(ANARI_SEVERITY_DEBUG);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].severity, ANARI_SEVERITY_ERROR);
  // ANARI_LIBRARY is here the data type constant of the ANARI headers, not the environment
  // variable.
  EXPECT_EQ(messages[0].sourceType, ANARI_LIBRARY);
  EXPECT_NE(messages[0].text.find(c.expectedText), std::string::npos)
      << messages[0].text;
}

// The last case names a library that loads without a directory, so its failure shows that a wrong
// directory after the comma is not ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadLibraryFailure,
    ::testing::Values(
        LoadFailure{"Missing", "standin_missing", nullptr,
                    "cannot load ANARI library 'standin_missing'"},
        LoadFailure{"NoEntryPoint", "standin_noentry", nullptr,
                    "no entry point anari_library_standin_noentry_new_library"},
        LoadFailure{"EntryPointReturnsNull", "standin_nolibrary", nullptr,
                    "returned no library"},
        LoadFailure{"NullName", nullptr, nullptr, "no library name"},
        LoadFailure{"EnvironmentUnset", "environment", nullptr,
                    "ANARI_LIBRARY is not set"},
        LoadFailure{"EnvironmentNamesMissingLibrary", "environment",
                    "standin_missing",
                    "cannot load ANARI library 'standin_missing'"},
        LoadFailure{"WrongDirectoryAfterComma", "standin_probe,/nonexistent",
                    nullptr, "cannot load ANARI library 'standin_probe,"}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
