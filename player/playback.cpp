// Playback on the Music, Sound and MCI / Video tabs. The tabs' progress bars
// stand in place; the device controls arrive with the player.

#include "app/form1.h"

void Form1::ldmus() {}
void Form1::ldsnd() {}
void Form1::ldmci() {}
void Form1::clmus() {}
void Form1::clsnd() {}
void Form1::clmci() {}
void Form1::openAndPlay(MediaKind, const QString&, OpenSequence) {}
void Form1::PM_Click() {}
void Form1::PS_Click() {}
void Form1::PA_Click() {}
