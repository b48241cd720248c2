# The layers of src/, lowest first: a layer's libraries link and include only their own layer and
# the layers before it. Inside src/model the libraries keep an order of their own, lowest first.
# src/CMakeLists.txt adds the layers in this order and tests/layering checks the includes and links
# against it.
set(QC_LAYERS platform base storage pixel gl model formats audio objects effects media cloud settings ui app)
set(QC_MODEL_ORDER cutlist colorweb entities params filedesc objectbase library renderingthreads container project
    editorcontext)
