#include "app/form1.h"

void Form1::shrinktotray_Click() {
    setVisible(false);
}
