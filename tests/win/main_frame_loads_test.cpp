// What the shell makes of WebView2's main-frame navigation events: the verdict on each
// NavigationCompleted, and the loads the recovery hears of, with its timers faked. An end
// that may be a download's waits for DownloadStarting; a replaced navigation's end says
// nothing; only a failure before any response shows the own page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/offline_page.h"
#include "support/fake_retry_timer.h"

namespace tavelmir::platform::win32 {
namespace {

using namespace std::chrono_literals;

using testing::FakeTimer;

NavigationEnd ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status = 0) {
  return NavigationEnd{false, status, http_status};
}

TEST(LoadVerdictOf, OnlyAFailureBeforeAnyResponseIsOne) {
  const struct {
    const char* what;
    NavigationEnd end;
    LoadVerdict::Kind kind;
    LoadFailure failure;  // for the failures
  } cases[] = {
      {"success",
       NavigationEnd{true, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200},
       LoadVerdict::Answered,
       {}},
      {"an HTTP error page",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404),
       LoadVerdict::Answered,
       {}},
      {"an error page without HttpStatusCode",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN),
       LoadVerdict::Answered,
       {}},
      {"a 204",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 204),
       LoadVerdict::Answered,
       {}},
      {"a 205",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 205),
       LoadVerdict::Answered,
       {}},
      {"a page stopped after its response",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200),
       LoadVerdict::Answered,
       {}},
      {"a cancelled navigation",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED),
       LoadVerdict::NoVerdict,
       {}},
      {"an abort before any response: a download's, or a dropped connection",
       ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED),
       LoadVerdict::FailedUnlessDownload, LoadFailure::NotAnswering},
      {"no connection", ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT),
       LoadVerdict::Failed, LoadFailure::NotAnswering},
      {"no name", ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED),
       LoadVerdict::Failed, LoadFailure::NoNetwork},
      {"a certificate", ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED),
       LoadVerdict::Failed, LoadFailure::Certificate},
  };
  for (const auto& c : cases) {
    const LoadVerdict verdict = judge_navigation_end(c.end);
    EXPECT_EQ(verdict.kind, c.kind) << c.what;
    if (c.kind == LoadVerdict::Failed || c.kind == LoadVerdict::FailedUnlessDownload) {
      EXPECT_EQ(verdict.failure, c.failure) << c.what;
    }
  }
}

const std::string STORY = "https://tavelmir.app/story/42";
const std::string FILE_URL = "https://tavelmir.app/files/report.pdf";
const auto ABORTED = wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;

class MainFrameLoadsTest : public ::testing::Test {
 protected:
  MainFrameLoadsTest()
      : recovery("Tavelmir",
                 OfflineActions{[this](const std::string& html) { pages.push_back(html); },
                                [this](const std::string& url) { retried.push_back(url); }},
                 std::make_unique<FakeTimer>(retry_timer), nullptr),
        loads(recovery, std::make_unique<FakeTimer>(download_wait)) {}

  bool waiting_for_download() const { return static_cast<bool>(download_wait.fire); }
  void wait_ends() {
    ASSERT_TRUE(waiting_for_download());
    std::exchange(download_wait.fire, nullptr)();
  }

  FakeTimer::State retry_timer;
  FakeTimer::State download_wait;
  std::vector<std::string> pages;
  std::vector<std::string> retried;
  OfflineRecovery recovery;
  MainFrameLoads loads;
};

TEST_F(MainFrameLoadsTest, ADownloadAfterTheAbortedEndKeepsThePage) {
  loads.started(7, FILE_URL);
  loads.ended(7, ended(ABORTED));
  EXPECT_TRUE(pages.empty()) << "judged before a download could follow";
  ASSERT_TRUE(waiting_for_download());
  EXPECT_EQ(download_wait.started, std::vector<std::chrono::milliseconds>{DOWNLOAD_WAIT});
  loads.download_started();
  EXPECT_FALSE(waiting_for_download());
  EXPECT_TRUE(pages.empty());
  EXPECT_FALSE(recovery.offline());
  EXPECT_FALSE(static_cast<bool>(retry_timer.fire)) << "no retry of a download";
}

TEST_F(MainFrameLoadsTest, ADownloadBeforeTheEndKeepsThePage) {
  loads.started(7, FILE_URL);
  loads.download_started();
  loads.ended(7, ended(ABORTED));
  EXPECT_FALSE(waiting_for_download());
  EXPECT_TRUE(pages.empty());
  EXPECT_FALSE(recovery.offline());
}

TEST_F(MainFrameLoadsTest, AnAbortWithNoDownloadShowsTheOwnPageOnceTheWaitEnds) {
  loads.started(7, STORY);
  loads.ended(7, ended(ABORTED));
  EXPECT_TRUE(pages.empty());
  wait_ends();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], offline_page_html("Tavelmir", LoadFailure::NotAnswering, STORY));
  EXPECT_EQ(recovery.remembered_url(), STORY);
  EXPECT_TRUE(static_cast<bool>(retry_timer.fire)) << "the retry is scheduled";
  // A download afterwards is none of that navigation's.
  loads.download_started();
  EXPECT_TRUE(recovery.offline());
}

TEST_F(MainFrameLoadsTest, AFailureWithItsCauseShowsTheOwnPageAtOnce) {
  loads.started(7, STORY);
  loads.ended(7, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED));
  EXPECT_FALSE(waiting_for_download());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], offline_page_html("Tavelmir", LoadFailure::NoNetwork, STORY));
}

TEST_F(MainFrameLoadsTest, AReplacedNavigationsEndLeavesItsSuccessorToDecide) {
  loads.started(7, "https://tavelmir.app/story/1");
  loads.started(8, STORY);
  loads.ended(7, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED));
  loads.ended(8, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(recovery.remembered_url(), STORY);
}

TEST_F(MainFrameLoadsTest, ARedirectIsTheSameNavigation) {
  loads.started(7, "https://tavelmir.app/s/42");
  loads.started(7, STORY);
  loads.ended(7, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(recovery.remembered_url(), STORY);
}

TEST_F(MainFrameLoadsTest, TheOwnPagesNavigationIsNoLoad) {
  loads.started(7, STORY);
  loads.ended(7, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  ASSERT_EQ(pages.size(), 1u);
  loads.started(8, "data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==");
  loads.ended(8, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_EQ(recovery.remembered_url(), STORY);
}

TEST_F(MainFrameLoadsTest, ANewNavigationDuringTheWaitDecidesInstead) {
  loads.started(7, FILE_URL);
  loads.ended(7, ended(ABORTED));
  loads.started(8, STORY);
  EXPECT_FALSE(waiting_for_download());
  loads.ended(8, NavigationEnd{true, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200});
  EXPECT_TRUE(pages.empty());
  EXPECT_FALSE(recovery.offline());
}

TEST_F(MainFrameLoadsTest, ANewWebViewDropsWhatTheOldOneHadUnderWay) {
  loads.started(7, STORY);
  loads.ended(7, ended(ABORTED));
  loads.view_replaced();
  EXPECT_FALSE(waiting_for_download());
  EXPECT_TRUE(pages.empty());
  // The old view's navigations say nothing any more.
  loads.started(1, STORY);
  loads.ended(7, ended(wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
  EXPECT_TRUE(pages.empty());
}

}  // namespace
}  // namespace tavelmir::platform::win32
