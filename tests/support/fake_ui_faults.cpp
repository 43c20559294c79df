/*
 * Turns each fault message passed to platform::FakeUi's handler into a failure of the running
 * gtest test.
 */
#include "tests/support/fake_ui_faults.h"

#include "platform/fake_ui.h"

#include <gtest/gtest.h>

namespace testing_support {

void ReportFakeUiFaultsAsFailures() {
    // ADD_FAILURE is nonfatal, so the test keeps running and reports later faults too.
    platform::FakeUi::SetFaultHandler([](const std::string& fault) { ADD_FAILURE() << fault; });
}

} // namespace testing_support
