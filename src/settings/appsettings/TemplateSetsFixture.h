#pragma once
// Tests of the template sets: a settings object over a program folder and a user template folder
// of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TestEnvironment.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSettingsTestDoubles.h"
#include "settings/params/AppParams.h"

namespace qc::settings::test {

struct TemplateSetsFixture : ::testing::Test {
    opengl::AdapterList adapters;
    AppParams params;
    EventLog log;
    RecordingAppWindows windows{log};
    std::unique_ptr<CAppSettings> settings;
    std::filesystem::path program = qc::test::TestRoot() / "prog",
                          user = qc::test::TestRoot() / "user";

    TemplateSetsFixture() { NewSettings(); }
    // A fresh settings object, as at the next start.
    void NewSettings() {
        settings = std::make_unique<CAppSettings>(&adapters, params, &windows);
        settings->SetProgramFolder(program.string() + "/");
        settings->SetUserTemplateFolder(user.string() + "/");
    }
};

} // namespace qc::settings::test
