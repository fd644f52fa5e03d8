// A Qt application for GoogleTest programs: created before the first test and
// destroyed after the last, on the main thread, without a display, with a
// configuration folder of its own (Qt's file dialog keeps its history there:
// a folder a test used and removed must not reach the next run's dialogs).
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

template <class App> class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        }
        configHome_ = std::make_unique<QTemporaryDir>();
        if (configHome_->isValid()) {
            qputenv("XDG_CONFIG_HOME", configHome_->path().toLocal8Bit());
        }
        app_ = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        configHome_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "lumivo-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QTemporaryDir> configHome_;
    std::unique_ptr<App> app_;
};

// Registers the environment at static initialisation: one line per test program.
#define LUMIVO_QT_TEST_APPLICATION(App)                                                            \
    [[maybe_unused]] static ::testing::Environment* const lumivoQtAppEnvironment =                 \
        ::testing::AddGlobalTestEnvironment(new QtAppEnvironment<App>)
