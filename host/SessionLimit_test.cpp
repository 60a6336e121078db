// A page through the host library while the process holds a session already: the module's own
// refusal reaches the caller, an error it can tell from an internal error, and nothing is
// read; once the session goes, the page reads.
#include <gtest/gtest.h>

#include <string>

#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

TEST(SessionLimit, PageWhileASessionIsHeldGetsTheModulesRefusal) {
    const CPageImage page = CPageImage::Load(std::string(LUMEN_HOST_TESTDATA) + "/page.tif", 0);
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    SRecognitionSettings settings;
    settings.linesOnly = true;
    Mrw::CPtr<IRecognizerSession> held =
        Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    ASSERT_TRUE(held);
    std::string id, other;
    try {
        RecognizePageImage(page, layout, settings, {});
        other = "the page was read";
    } catch (const Mrw::CInternalError& e) {
        other = "internal error: " + e.GetMessageText().ToUtf8();
    } catch (const Mrw::CErrorException& e) {
        id = e.Id().ToUtf8();
    }
    EXPECT_EQ(other, "");
    EXPECT_EQ(id, "ERR_LU_SESSION_EXISTS");
    held = nullptr;
    EXPECT_TRUE(RecognizePageImage(page, layout, settings, {}).completed);
}

}  // namespace
