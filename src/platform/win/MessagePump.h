#pragma once

// Lets the application process the events waiting for it (timers, input,
// painting, sockets) and returns.
void ProcessMessages();
