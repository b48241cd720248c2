// quillcut: the editor's entry point.

int main() { return 0; }
