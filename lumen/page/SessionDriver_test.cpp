// The session's page request reaches the page driver installed at start-up.
#include <gtest/gtest.h>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/RecognitionDriver.h"
#include "lumen/public/RecognizerInfo.h"

using namespace testhost;

namespace {

class SessionDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mrw::ResetConfigurationCache();
        RegisterPublicClasses();
        RegisterClasses();
        session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession");
        const uint32_t handle = session->AttachParams(Mrw::CPtr<IRecognizerParams>(new CParams));
        CPage page;
        page.width = 100;
        page.height = 60;
        page.ink.assign(size_t(page.width) * page.height, 0);
        for (int y = 20; y < 35; ++y)
            for (int x = 10; x < 90; ++x) page.ink[size_t(y) * page.width + x] = 255;
        block = Mrw::CPtr<CBlock>(new CBlock(Mrw::CPtr<CImageSource>(new CImageSource(page, 300, 5)),
                                             Mrw::CRect(0, 0, 100, 60), handle));
        block->AddLine(new CLine(20, 35, 15, 40));
        blocks.Add(block);
    }
    void TearDown() override {
        session = nullptr;
        UnregisterPublicClasses();
        Mrw::ResetConfigurationCache();
    }
    Mrw::CPtr<IRecognizerSession> session;
    Mrw::CPtr<CBlock> block;
    CRecognizerBlocks blocks;
};

TEST_F(SessionDriverTest, PageRequestRunsThroughTheDriver) {
    ASSERT_EQ(GetRecognitionDriverFactory(), &GetPageDriverFactory());
    Mrw::CPtr<CCallback> callback(new CCallback);
    EXPECT_EQ(session->RecognizePage(blocks, callback.Get(), 0), 0);
    ASSERT_EQ(callback->reports.size(), 1u);
    EXPECT_EQ(callback->reports[0].rect, Mrw::CRect(0, 15, 100, 40));
    EXPECT_EQ(block->text->states, (std::vector<int>{0, 1, 2}));

    callback->reports.clear();
    callback->stopAfter = 1;
    EXPECT_EQ(session->RecognizePage(blocks, callback.Get(), 0), 1);  // not completed
}

TEST_F(SessionDriverTest, LinesOnlyWordsOutliveTheCall) {
    setupLinesExtractionOnly->Set(true);
    EXPECT_EQ(session->RecognizePage(blocks, nullptr, 0), 0);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"Line:U=20,B=35,H=15,UB=15,LB=40,L=0,R=32767"}));
}

}  // namespace
