#!/usr/bin/env python3
"""A tiny style network for the tests, and its evaluation with numpy.

write PATH        writes a Torch7 binary serialisation of nn.Sequential { 1x1 SpatialConvolution
                  3 -> 3 with the weights below, ReLU } (what torch.save writes, as OpenCV's
                  importer reads it)
eval IN OUT W H   reads W x H pixels of B, G, R, A bytes, runs the same network the way the style
                  component documents it (B, G, R planes less the means, means added back,
                  rounded and saturated, alpha kept) and writes the result
"""
import struct
import sys

import numpy as np

WEIGHTS = np.array([[0.5, 0.3, 0.1],
                    [0.2, 0.6, -0.2],
                    [-0.3, 0.4, 0.8]], dtype=np.float32)
BIAS = np.array([10.0, -5.0, 20.0], dtype=np.float32)
MEANS = np.array([103.939, 116.779, 123.68], dtype=np.float32)

TYPE_NIL, TYPE_NUMBER, TYPE_STRING, TYPE_TABLE, TYPE_TORCH, TYPE_BOOLEAN = 0, 1, 2, 3, 4, 5


class Writer:
    def __init__(self):
        self.out = bytearray()
        self.index = 0

    def int(self, v):
        self.out += struct.pack('<i', v)

    def long(self, v):
        self.out += struct.pack('<q', v)

    def raw_string(self, s):
        b = s.encode()
        self.int(len(b))
        self.out += b

    def next_index(self):
        self.index += 1
        return self.index

    def value(self, v):
        if v is None:
            self.int(TYPE_NIL)
        elif isinstance(v, bool):
            self.int(TYPE_BOOLEAN)
            self.int(1 if v else 0)
        elif isinstance(v, (int, float)):
            self.int(TYPE_NUMBER)
            self.out += struct.pack('<d', float(v))
        elif isinstance(v, str):
            self.int(TYPE_STRING)
            self.raw_string(v)
        elif isinstance(v, dict):
            self.table(v)
        elif isinstance(v, np.ndarray):
            self.tensor(v)
        elif isinstance(v, tuple) and v[0] == 'module':
            self.torch_header(v[1])
            self.table(v[2])
        else:
            raise TypeError(type(v))

    def table(self, d):
        self.int(TYPE_TABLE)
        self.int(self.next_index())
        self.int(len(d))
        for k, v in d.items():
            self.value(k)
            self.value(v)

    def torch_header(self, class_name):
        self.int(TYPE_TORCH)
        self.int(self.next_index())
        self.raw_string('V 1')
        self.raw_string(class_name)

    def tensor(self, a):
        a = np.ascontiguousarray(a, dtype=np.float32)
        self.torch_header('torch.FloatTensor')
        self.int(a.ndim)
        for n in a.shape:
            self.long(n)
        strides = [s // 4 for s in a.strides]
        for s in strides:
            self.long(s)
        self.long(1)  # storage offset, counted from 1
        self.torch_header('torch.FloatStorage')
        self.long(a.size)
        self.out += a.tobytes()


def write(path):
    conv = {
        'nInputPlane': 3, 'nOutputPlane': 3,
        'kW': 1, 'kH': 1, 'dW': 1, 'dH': 1, 'padW': 0, 'padH': 0,
        'weight': WEIGHTS.reshape(3, 3, 1, 1),
        'bias': BIAS.copy(),
        'train': False,
    }
    relu = {'threshold': 0.0, 'val': 0.0, 'inplace': False, 'train': False}
    model = ('module', 'nn.Sequential', {
        'modules': {1: ('module', 'nn.SpatialConvolution', conv),
                    2: ('module', 'nn.ReLU', relu)},
        'train': False,
    })
    w = Writer()
    w.value(model)
    with open(path, 'wb') as f:
        f.write(w.out)


def evaluate(src, dst, width, height):
    pixels = np.fromfile(src, dtype=np.uint8).reshape(height, width, 4)
    bgr = pixels[:, :, :3].astype(np.float32) - MEANS
    y = np.maximum(bgr @ WEIGHTS.T + BIAS, 0) + MEANS
    out = pixels.copy()
    out[:, :, :3] = np.clip(np.rint(y), 0, 255).astype(np.uint8)
    out.tofile(dst)


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        write(sys.argv[2])
    elif sys.argv[1] == 'eval':
        evaluate(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit('unknown command')
