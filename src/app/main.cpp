/*
 * Program entry: hands the arguments to applicationMain and returns its exit code.
 */
#include "app/ApplicationMain.h"

int main(int argc, char** argv)
{
    return sheaf::applicationMain(argc, argv);
}
