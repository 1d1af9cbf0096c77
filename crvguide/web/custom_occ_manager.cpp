// custom_occ_manager.cpp - profile, interceptor, channel and the page.
#include "custom_occ_manager.h"

#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "external_dispatch.h"
#include "guide_link.h"
#include "navigation_guard.h"

namespace crvguide {

// Lets through only requests for files of the family folder: nothing
// remote, and no other local file, whether a page, a picture, a frame or a
// script's read asks for it.
class LocalRequestsOnly : public QWebEngineUrlRequestInterceptor {
 public:
  explicit LocalRequestsOnly(const GuideFolders& folders) : folders_(folders) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QByteArray url = info.requestUrl().toEncoded();
    if (!IsFamilyFileUrl(std::string_view(url.constData(), url.size()), folders_)) info.block(true);
  }

 private:
  const GuideFolders folders_;
};

CCustomControlSite::CCustomControlSite(QWebEngineProfile* profile, QWebChannel* channel,
                                       CNavigationGuard& guard, QObject* parent)
    : QWebEnginePage(profile, parent), guard_(guard) {
  settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
  setWebChannel(channel);
  connect(this, &QWebEnginePage::newWindowRequested, this, &CCustomControlSite::OnNewWindowRequested);
}

bool CCustomControlSite::TakeUserInput() {
  if (user_inputs_ == 0) return false;
  --user_inputs_;
  return true;
}

// The engine reports a script's `location.href = ...` as a clicked link
// too; a main-frame link navigation counts as the user's only when it uses
// up a click or key the user gave the view. Clicks made faster than the
// engine answers are counted, not lost.
bool CCustomControlSite::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  const bool user = is_main_frame && type == NavigationTypeLinkClicked && TakeUserInput();
  const QByteArray encoded = url.toEncoded();
  const QByteArray page = this->url().toEncoded();
  return guard_.Check(std::string_view(encoded.constData(), encoded.size()),
                      std::string_view(page.constData(), page.size()), is_main_frame, user);
}

void CCustomControlSite::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
  // Never opened here: the guard decides what happens instead.
  TakeUserInput();
  const QByteArray encoded = request.requestedUrl().toEncoded();
  const QByteArray page = url().toEncoded();
  guard_.Check(std::string_view(encoded.constData(), encoded.size()),
               std::string_view(page.constData(), page.size()), true, request.isUserInitiated());
}

CCustomOccManager::CCustomOccManager(CNavigationGuard& guard, CExternalDispatch& external)
    : guard_(guard),
      interceptor_(std::make_unique<LocalRequestsOnly>(guard.folders())),
      channel_(std::make_unique<QWebChannel>()),
      profile_(std::make_unique<QWebEngineProfile>()) {
  profile_->setUrlRequestInterceptor(interceptor_.get());
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  channel_->registerObject(CExternalDispatch::ChannelName(), &external);

  QWebEngineScript script;
  script.setName(QStringLiteral("external"));
  script.setSourceCode(external.PageScriptSource());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  profile_->scripts()->insert(script);
}

CCustomOccManager::~CCustomOccManager() = default;

CCustomControlSite* CCustomOccManager::CreateSite(QWebEngineView* view) {
  return new CCustomControlSite(profile_.get(), channel_.get(), guard_, view);
}

}  // namespace crvguide
