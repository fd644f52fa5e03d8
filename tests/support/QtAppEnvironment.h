// A Qt application for GoogleTest programs: created before the first test and
// destroyed after the last, on the main thread, without a display.
#pragma once

#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>

template <class App> class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        }
        app_ = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "lumivo-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<App> app_;
};

// Registers the environment at static initialisation: one line per test program.
#define LUMIVO_QT_TEST_APPLICATION(App)                                                            \
    [[maybe_unused]] static ::testing::Environment* const lumivoQtAppEnvironment =                 \
        ::testing::AddGlobalTestEnvironment(new QtAppEnvironment<App>)
