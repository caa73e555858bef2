#include "platform/win/MessagePump.h"

#include <QCoreApplication>

void ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
