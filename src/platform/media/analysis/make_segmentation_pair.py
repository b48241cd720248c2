#!/usr/bin/python3
"""A small segment-anything network pair for the tests, and its evaluation in numpy.

  make_segmentation_pair.py make BASE [--mask-size N]
      writes BASE + "1" (encoder) and BASE + "2" (decoder), ONNX opset 11, with the input and
      output names of the usual export; --mask-size gives the decoder's mask side (16 by default;
      anything that does not divide 64 makes masks the model object must refuse).
  make_segmentation_pair.py eval SPEC.json
      evaluates the same pair in numpy, the way the model object prepares the picture and the
      prompts, and writes the W x H mask bytes to spec["out"].

The encoder takes a 1 x 3 x 64 x 64 picture to an 8 x 16 x 16 embedding (two strided 3 x 3
convolutions); the decoder makes one logit per embedding pixel (a 1 x 1 convolution) plus the
means of the point coordinates (scaled) and of the labels, so the prompts move the mask.
"""
import json
import sys

import numpy as np

S = 64
C = 8
MEAN = np.array([123.675, 116.28, 103.53], np.float32)
STD = np.array([58.395, 57.12, 57.375], np.float32)


def weights():
    rng = np.random.default_rng(7)
    w1 = (rng.standard_normal((C, 3, 3, 3)) * 0.3).astype(np.float32)
    b1 = (rng.standard_normal(C) * 0.1).astype(np.float32)
    w2 = (rng.standard_normal((C, C, 3, 3)) * 0.3).astype(np.float32)
    b2 = (rng.standard_normal(C) * 0.1).astype(np.float32)
    w3 = (rng.standard_normal((1, C, 1, 1)) * 0.5).astype(np.float32)
    b3 = np.array([0.2], np.float32)
    k = np.array([0.05], np.float32)
    return w1, b1, w2, b2, w3, b3, k


def make(base, mask_size):
    import onnx
    from onnx import TensorProto, helper, numpy_helper

    w1, b1, w2, b2, w3, b3, k = weights()
    e = S // 4
    enc = helper.make_graph(
        [helper.make_node("Conv", ["image", "w1", "b1"], ["c1"], kernel_shape=[3, 3],
                          pads=[1, 1, 1, 1], strides=[2, 2]),
         helper.make_node("Relu", ["c1"], ["r1"]),
         helper.make_node("Conv", ["r1", "w2", "b2"], ["image_embeddings"], kernel_shape=[3, 3],
                          pads=[1, 1, 1, 1], strides=[2, 2])],
        "encoder", [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, S, S])],
        [helper.make_tensor_value_info("image_embeddings", TensorProto.FLOAT, [1, C, e, e])],
        [numpy_helper.from_array(w1, "w1"), numpy_helper.from_array(b1, "b1"),
         numpy_helper.from_array(w2, "w2"), numpy_helper.from_array(b2, "b2")])
    nodes = [
        helper.make_node("Conv", ["image_embeddings", "w3", "b3"], ["l0"], kernel_shape=[1, 1]),
        helper.make_node("Reshape", ["point_coords", "shp"], ["pc4"]),
        helper.make_node("GlobalAveragePool", ["pc4"], ["pm4"]),
        helper.make_node("Mul", ["pm4", "k"], ["pms0"]),
        helper.make_node("Reshape", ["point_labels", "shp"], ["pl4"]),
        helper.make_node("GlobalAveragePool", ["pl4"], ["lm4"]),
        helper.make_node("Add", ["pms0", "lm4"], ["pms"]),
    ]
    init = [numpy_helper.from_array(w3, "w3"), numpy_helper.from_array(b3, "b3"),
            numpy_helper.from_array(k, "k"),
            numpy_helper.from_array(np.array([1, 1, -1, 1], np.int64), "shp")]
    if mask_size == e:
        nodes.append(helper.make_node("Add", ["l0", "pms"], ["masks"]))
    else:
        nodes.append(helper.make_node("Add", ["l0", "pms"], ["l1"]))
        nodes.append(helper.make_node("Resize", ["l1", "roi", "scales", "sizes"], ["masks"],
                                      mode="nearest"))
        init += [numpy_helper.from_array(np.array([], np.float32), "roi"),
                 numpy_helper.from_array(np.array([], np.float32), "scales"),
                 numpy_helper.from_array(np.array([1, 1, mask_size, mask_size], np.int64),
                                         "sizes")]
    nodes.append(helper.make_node("ReduceMean", ["masks"], ["iou_predictions"], axes=[2, 3],
                                  keepdims=0))
    dec = helper.make_graph(
        nodes, "decoder",
        [helper.make_tensor_value_info("image_embeddings", TensorProto.FLOAT, [1, C, e, e]),
         helper.make_tensor_value_info("point_coords", TensorProto.FLOAT, [1, "n", 2]),
         helper.make_tensor_value_info("point_labels", TensorProto.FLOAT, [1, "n"])],
        [helper.make_tensor_value_info("masks", TensorProto.FLOAT,
                                       [1, 1, mask_size, mask_size]),
         helper.make_tensor_value_info("iou_predictions", TensorProto.FLOAT, [1, 1])],
        init)
    for graph, suffix in ((enc, "1"), (dec, "2")):
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
        model.ir_version = 6
        onnx.checker.check_model(model)
        onnx.save(model, base + suffix)


def conv(x, w, b, stride, pad):
    x = np.pad(x, ((0, 0), (pad, pad), (pad, pad)))
    o, i, kh, kw = w.shape
    h = (x.shape[1] - kh) // stride + 1
    wd = (x.shape[2] - kw) // stride + 1
    out = np.zeros((o, h, wd), np.float64)
    for dy in range(kh):
        for dx in range(kw):
            patch = x[:, dy:dy + stride * h:stride, dx:dx + stride * wd:stride]
            out += np.einsum("oi,ihw->ohw", w[:, :, dy, dx].astype(np.float64), patch)
    return out + b[:, None, None]


def resize(img, w, h):
    """Bilinear with half-pixel centres and repeated edges (OpenCV's INTER_LINEAR)."""
    sh, sw = img.shape[:2]

    def taps(n, sn):
        f = (np.arange(n) + 0.5) * (sn / n) - 0.5
        i0 = np.floor(f).astype(np.int64)
        a = f - i0
        return np.clip(i0, 0, sn - 1), np.clip(i0 + 1, 0, sn - 1), a

    y0, y1, ay = taps(h, sh)
    x0, x1, ax = taps(w, sw)
    if img.ndim == 3:
        ay = ay[:, None, None]
        ax = ax[None, :, None]
    else:
        ay = ay[:, None]
        ax = ax[None, :]
    top = img[y0][:, x0] * (1 - ax) + img[y0][:, x1] * ax
    bottom = img[y1][:, x0] * (1 - ax) + img[y1][:, x1] * ax
    return top * (1 - ay) + bottom * ay


def evaluate(spec):
    w1, b1, w2, b2, w3, b3, k = weights()
    W, H = spec["width"], spec["height"]
    bgra = np.fromfile(spec["image"], np.uint8).reshape(H, W, 4).astype(np.float64)
    rgb = bgra[:, :, [2, 1, 0]]
    if spec["aspect"]:
        scale = min(S / W, S / H)
        uw = min(max(int(round(W * scale)), 1), S)
        uh = min(max(int(round(H * scale)), 1), S)
    else:
        uw = uh = S
    net = np.zeros((3, S, S))
    small = (resize(rgb, uw, uh) - MEAN) / STD
    net[:, :uh, :uw] = small.transpose(2, 0, 1)
    emb = conv(np.maximum(conv(net, w1, b1, 2, 1), 0), w2, b2, 2, 1)
    logits = conv(emb, w3, b3, 1, 0)[0]
    coords, labels = [], []
    for u, v in spec.get("include", []):
        coords.append((u * uw, v * uh)); labels.append(1)
    for u, v in spec.get("exclude", []):
        coords.append((u * uw, v * uh)); labels.append(0)
    if spec.get("box"):
        x0, y0, x1, y1 = spec["box"]
        coords += [(x0 * uw, y0 * uh), (x1 * uw, y1 * uh)]; labels += [2, 3]
    else:
        coords.append((0, 0)); labels.append(-1)
    logits = logits + np.mean(np.array(coords, np.float32)) * float(k[0]) + np.mean(labels)
    full = resize(logits, S, S)[:uh, :uw]
    out = resize(full, W, H)
    t, d = spec.get("threshold", 0.0), spec.get("delta", 0.0)
    if d > 0:
        mask = np.rint(np.clip((out - t) / d, 0, 1) * 255)
    else:
        mask = np.where(out > t, 255, 0)
    mask.astype(np.uint8).tofile(spec["out"])


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        size = S // 4
        if "--mask-size" in sys.argv:
            size = int(sys.argv[sys.argv.index("--mask-size") + 1])
        make(sys.argv[2], size)
    elif len(sys.argv) == 3 and sys.argv[1] == "eval":
        with open(sys.argv[2]) as f:
            evaluate(json.load(f))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
