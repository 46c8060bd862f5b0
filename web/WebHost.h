// The browser host's start, called by its main before the game's setup: hands
// the page this instance's memory and exports, and takes the page's replay.
#pragma once

void webStart();
