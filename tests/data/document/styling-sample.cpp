// sample
int main() {
    return 42 + "open;
}
/* block */
