// One QApplication for the whole program, made before any test (and any
// fixture member widget) exists.
#include "UiTestSupport.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestApp(); }
    void TearDown() override { AppHolder().reset(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
