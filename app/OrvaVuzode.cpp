// The program block: everything it does is in runOrvaProgram, which the
// end-to-end tests run too.

#include "app/OrvaProgram.h"

int main(int argc, char* argv[])
{
    return runOrvaProgram(argc, argv);
}
