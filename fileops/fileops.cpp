// Delete, copy and move from the media tabs' pop-up menus, and the Properties
// window. The commands arrive with the file operations.

#include "app/form1.h"

void Form1::IDF_Click() {}
void Form1::MDF_Click() {}
void Form1::SDF_Click() {}
void Form1::ADF_Click() {}
void Form1::ICF_Click() {}
void Form1::MCF_Click() {}
void Form1::SCF_Click() {}
void Form1::ACF_Click() {}
void Form1::IMF_Click() {}
void Form1::MMF_Click() {}
void Form1::SMF_Click() {}
void Form1::AMF_Click() {}
void Form1::ip_Click() {}
void Form1::MP_Click() {}
void Form1::SP_Click() {}
void Form1::MCIP_Click() {}
void Form1::TesselButton8_Click() {}
