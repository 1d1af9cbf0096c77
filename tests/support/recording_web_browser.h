// recording_web_browser.h - the guide window's browser fake for its
// offscreen tests: records the commands ("GoBack", "Navigate URL", ...)
// and shows a plain widget; the test emits the browser's events itself.
// It declares no signal or slot of its own, so it needs no moc step; find
// it behind a CWebBrowser pointer with dynamic_cast.
#pragma once

#include <QString>
#include <QStringList>

#include "web_browser.h"

namespace crvguide {

class RecordingWebBrowser : public CWebBrowser {
 public:
  explicit RecordingWebBrowser(QWidget* widget, QObject* parent = nullptr)
      : CWebBrowser(parent), widget_(widget) {}

  QStringList calls;

  void GoBack() override { calls << QStringLiteral("GoBack"); }
  void GoForward() override { calls << QStringLiteral("GoForward"); }
  void Navigate(const QString& url) override { calls << QStringLiteral("Navigate ") + url; }
  void Refresh() override { calls << QStringLiteral("Refresh"); }
  void Stop() override { calls << QStringLiteral("Stop"); }
  QWidget* widget() const override { return widget_; }

 private:
  QWidget* widget_;
};

}  // namespace crvguide
