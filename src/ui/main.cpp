// nalo: the desktop program. Placeholder until the main frame is built.
int main() {
    return 0;
}
