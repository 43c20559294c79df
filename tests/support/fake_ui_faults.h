#pragma once
// Makes a scripted answer that a box does not offer (platform/fake_ui.h) a failure of the test
// that scripted it. Every test main calls this before RUN_ALL_TESTS.
namespace testing_support {

void ReportFakeUiFaultsAsFailures();

} // namespace testing_support
