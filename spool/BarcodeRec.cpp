// Barcode record helpers.
#include "spool/BarcodeRec.h"

int RotationQuadrant(int angle) { return ((angle + 450) / 900) % 4; }
