/*
 * Forwards the pump to the current TimeSource, so an installed test source replaces Qt's event
 * handling.
 */
#include "platform/win/MessagePump.h"

#include "platform/win/TimeSource.h"

void ProcessMessages()
{
    TimeSource::current().processMessages();
}
