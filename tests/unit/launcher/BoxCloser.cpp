/*
 * Polls every 20 ms for the active modal message box, reports its title and text, then clicks its
 * Ok button or, if it has none, rejects it.
 */
#include "BoxCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

void startBoxCloser(std::function<void(const QString&, const QString&)> seen) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen(box->windowTitle(), box->text());
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
  });
  timer->start(20);
}
