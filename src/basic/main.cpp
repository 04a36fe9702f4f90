// Entry point of the BASIC edition.

#include "basic/BasicEdition.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return gantrel::basic::BasicEdition::run({});
}
